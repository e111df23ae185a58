#include "platform/posix_name_conversion.h"
#include "platform/utf8_text.h"

namespace rovanta {

// The names' own conversion: text then reads as the names the Linux build lists do, which
// the cross-platform test holds to what Windows makes of them.
struct Utf8TextConverter::State {
  Utf8NameConverter names;
  std::string form;
};

Utf8TextConverter::Utf8TextConverter() : state_(std::make_unique<State>()) {}
Utf8TextConverter::~Utf8TextConverter() = default;

bool Utf8TextConverter::AppendCodePage932(std::string_view utf8, std::string* cp932) {
  if (!state_->names.ToCodePage932(utf8, &state_->form)) return false;
  cp932->append(state_->form);
  return true;
}

}  // namespace rovanta
