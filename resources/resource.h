// Resource identifiers shared by the dialog code and rovanta.rc. Plain #defines, because the
// resource compiler's preprocessor understands nothing else.
#ifndef ROVANTA_RESOURCES_RESOURCE_H_
#define ROVANTA_RESOURCES_RESOURCE_H_

#define IDD_MAIN_DIALOG 102
#define IDD_MAIN_DIALOG_ENGLISH 103
#define IDR_MAINFRAME 128

#define IDC_SPIN_COUNT 1000
#define IDC_EDIT_COUNT 1002
#define IDC_BUTTON_CREATE 1003

#endif  // ROVANTA_RESOURCES_RESOURCE_H_
