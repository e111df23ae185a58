# The players' download: one ZIP whose files go straight into the engine's folder, so they sit
# at the top of the archive, with no folder of their own around them. Included by the
# top-level CMakeLists.txt for Windows builds, after the targets, which install themselves
# to ".".

# The usage texts are kept as UTF-8 with LF line ends, like every other text here, and made
# into what Notepad opens correctly: CR LF, and the Japanese one UTF-8 with a byte-order mark.
# By the mark Notepad on every Windows, before Windows 10 too, reads it as UTF-8 whatever the
# system's code page, and a Linux terminal shows it as it is (code page 932 came out there as
# junk).
find_program(ROVANTA_ICONV iconv REQUIRED)
set(ROVANTA_TEXTS_DIR ${CMAKE_BINARY_DIR}/packaging)

configure_file(${CMAKE_CURRENT_LIST_DIR}/README-en.txt ${ROVANTA_TEXTS_DIR}/README-en.txt
               @ONLY NEWLINE_STYLE CRLF)
file(READ ${CMAKE_CURRENT_LIST_DIR}/README-ja.utf8.txt ROVANTA_README_JA)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/README-ja.utf8.txt)
string(ASCII 239 187 191 ROVANTA_BYTE_ORDER_MARK)
file(CONFIGURE OUTPUT ${ROVANTA_TEXTS_DIR}/README-ja.txt
     CONTENT "${ROVANTA_BYTE_ORDER_MARK}${ROVANTA_README_JA}" @ONLY NEWLINE_STYLE CRLF)

# The Japanese example settings file, commented in Japanese and so in code page 932 like every text the
# Windows program reads; under a name the program does not read, so that unpacking changes
# nothing. iconv refuses a character that code page 932 cannot hold, so such a slip stops the
# build instead of reaching the players as a question mark.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Rovanta.ini.example.utf8
               ${ROVANTA_TEXTS_DIR}/Rovanta.ini.example.utf8 @ONLY NEWLINE_STYLE CRLF)
add_custom_command(
  OUTPUT ${ROVANTA_TEXTS_DIR}/Rovanta.ini.example
  COMMAND ${ROVANTA_ICONV} -f UTF-8 -t CP932 -o ${ROVANTA_TEXTS_DIR}/Rovanta.ini.example
          ${ROVANTA_TEXTS_DIR}/Rovanta.ini.example.utf8
  DEPENDS ${ROVANTA_TEXTS_DIR}/Rovanta.ini.example.utf8
  COMMENT "Converting the example settings file to code page 932"
  VERBATIM)
add_custom_target(rovanta_settings_example ALL DEPENDS ${ROVANTA_TEXTS_DIR}/Rovanta.ini.example)

# The English example, in UTF-8 with a byte-order mark: Notepad on any Windows reads it so, and
# so does the program (a mark makes Rovanta.ini UTF-8 whatever its bytes).
file(READ ${CMAKE_CURRENT_LIST_DIR}/Rovanta.ini.example.en.utf8 ROVANTA_EXAMPLE_EN)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/Rovanta.ini.example.en.utf8)
file(CONFIGURE OUTPUT ${ROVANTA_TEXTS_DIR}/Rovanta.ini.example.en
     CONTENT "${ROVANTA_BYTE_ORDER_MARK}${ROVANTA_EXAMPLE_EN}" @ONLY NEWLINE_STYLE CRLF)

# The font mapping for players under Wine, with CR LF like every text the players open.
configure_file(${CMAKE_CURRENT_LIST_DIR}/rovanta-wine-fonts.reg
               ${ROVANTA_TEXTS_DIR}/rovanta-wine-fonts.reg @ONLY NEWLINE_STYLE CRLF)

install(FILES ${ROVANTA_TEXTS_DIR}/README-en.txt ${ROVANTA_TEXTS_DIR}/README-ja.txt
        ${ROVANTA_TEXTS_DIR}/rovanta-wine-fonts.reg ${ROVANTA_TEXTS_DIR}/Rovanta.ini.example
        ${ROVANTA_TEXTS_DIR}/Rovanta.ini.example.en DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Rovanta)
set(CPACK_PACKAGE_VENDOR Rovanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Rovanta-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# A release build still carries the linker's symbol table, about half of each executable;
# the players have no use for it. The resources are untouched.
set(CPACK_STRIP_FILES ON)
include(CPack)
