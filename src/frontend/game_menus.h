// The menus around the driving, made at run time in the game's look:
//
//  - in a level: P, a gamepad's Start button or the on-screen pause button (phones) pause the
//    game (game time, physics, sound and effects stand still; the time scale is kept) and
//    open the pause menu: resume, restart the level, settings, controls, help, screenshot,
//    photo mode, back to the showroom;
//  - in the showroom: a settings button;
//  - everywhere: F12 saves a screenshot into the user's pictures folder and says where.
//
// Every page works with the keyboard and gamepads alone (the event system's focus): confirm
// with Enter or the south button, back with Backspace or the east button.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/ref.h"
#include "platform/ui/focus_navigation.h"

namespace wf {

class Button;
class ControlsScreen;
class MobileButtonsPanel;
class Text;

/// A page of the menus: answers back (the east button, Backspace) with `onBack`.
class MenuPage : public Component, public ICancelHandler {
 public:
  std::function<void()> onBack;
  bool OnCancel() override {
    if (onBack) onBack();
    return true;
  }
};

class GameMenus : public Component {
 public:
  // Authored.
  /// true in the levels (pause menu), false in the showroom (settings button).
  bool InLevel = true;

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  bool Paused() const { return paused_; }
  void Pause();
  void Resume();
  void RestartLevel();
  void BackToShowroom();
  /// Opens a page by name: "pause", "settings", "controls", "help"; "" closes them all.
  void Open(const std::string& page);
  const std::string& OpenPage() const { return page_; }
  /// Saves a screenshot of the next frame (without the menus) into the pictures folder.
  void TakeScreenshot();
  /// Leaves the menu for photo mode (through PhotoAction; says so when there is none).
  void EnterPhoto();
  /// What starts photo mode in this engine (its owner sets it; empty: not available).
  static std::function<void()>& PhotoAction(Engine& engine);
  /// The last message shown at the bottom of the screen ("Screenshot saved to ...").
  const std::string& Message() const { return message_; }

 private:
  void Build();
  Object* BuildPause();
  Object* BuildSettings();
  Object* BuildHelp();
  void ShowMessage(const std::string& text);
  void SetPlayerInput(bool enabled);
  Object* Page(const std::string& name) const;
  void FollowLevelPanel();

  Ref<Object> canvas_, backdrop_, pauseButton_, toast_;
  Ref<Object> pausePage_, settingsPage_, controlsPage_, helpPage_;
  Ref<Object> settingsButton_;
  /// The phone rig's panel of extra buttons: the pause button steps aside while it is open.
  Ref<MobileButtonsPanel> rigPanel_;
  double nextRigPanelLookup_ = 0.0;
  Ref<Text> toastText_, helpText_;
  std::string page_;
  std::string message_;
  bool paused_ = false;
  bool settingsApplied_ = false;
  /// The page to go back to from settings (pause in a level, none in the showroom).
  std::string settingsParent_;
  /// The page the controls screen returns to (pause or settings).
  std::string controlsParent_ = "settings";
  std::string shotPath_;
  bool shotPending_ = false;
  double toastUntil_ = 0.0;
  Ref<Object> levelPanel_;
  bool levelPanelShown_ = false;
};

}  // namespace wf
