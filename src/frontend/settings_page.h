// The settings page: one row per setting, each stepped with left and right (or a click) and
// stored and applied at once; the desktop's window rows and the phone's touch rows only where
// they mean something.
#pragma once

#include <functional>

namespace wf {

class Engine;
class Object;

/// Builds the page as a panel on `canvas`; `onControls` and `onBack` are its two buttons.
Object* MakeSettingsPage(Engine& engine, Object* canvas, std::function<void()> onControls,
                         std::function<void()> onBack);

}  // namespace wf
