// For platform modules only (the renderer, the UI backend): the input system owns SDL's event
// pump for the whole program and hands every raw event to the hooks registered here before it
// handles the event itself (window resizes and closes reach the renderer this way). Hooks run
// on the main thread inside the input update. Game code never includes this header.
#pragma once

#include <functional>

union SDL_Event;

namespace wf {

using SdlEventHook = std::function<void(const SDL_Event&)>;

/// Adds a hook; returns its id for RemoveSdlEventHook. Hooks run in the order added.
int AddSdlEventHook(SdlEventHook hook);
/// Removing an unknown id is harmless; removing during dispatch is safe.
void RemoveSdlEventHook(int id);
/// Calls every hook with the event (the input system does this for each event it polls).
void DispatchSdlEvent(const SDL_Event& event);

}  // namespace wf
