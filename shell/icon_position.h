#pragma once

/// Where the minimised dialog draws its icon along one axis: centred in the client area,
/// rounding up, in signed arithmetic that truncates toward zero, so an area narrower than the
/// icon gives 0 or a negative offset.
constexpr int CenteredIconOffset(int client_extent, int icon_extent) {
  return (client_extent - icon_extent + 1) / 2;
}
