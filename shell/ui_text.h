#pragma once

#include <string>

#include "catalogue/catalogue_build.h"
#include "generator/create_plural_script.h"

namespace rovanta {

/// The completion message of a press.
extern const wchar_t kCreatedMessage[];

/// What the dialog tells about a start-up build that met failures or problems; empty when
/// there is nothing to tell.
std::wstring DescribeBuildProblems(const BuildReport& report);

/// What the dialog tells when a press for `count` scripts could not write its file.
std::wstring DescribePressFailure(const PressResult& press, int count);

/// What the dialog tells when the number box holds no valid count.
std::wstring DescribeInvalidCount(int max_count);

}  // namespace rovanta
