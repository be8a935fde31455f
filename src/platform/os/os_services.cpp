/*
 * Keeps a usable service behind every pointer, so the accessors can dereference without a check:
 * the constructor installs the desktop forms, and a setter given null puts one back.
 */
#include "platform/os/os_services.h"

#include "platform/scene/engine.h"

namespace wf {

OsServices::OsServices()
    : java_(std::make_shared<NoJavaRuntime>()),
      notifications_(std::make_shared<NoNotifications>()),
      urls_(std::make_shared<SystemUrlOpener>()) {}

void OsServices::SetJava(std::shared_ptr<JavaBridge> java) {
  // A JavaRef keeps a raw pointer to its bridge, so references from the old bridge must be gone
  // before its last owner lets it go.
  java_ = java ? std::move(java) : std::make_shared<NoJavaRuntime>();
}

void OsServices::SetNotifications(std::shared_ptr<NotificationCenter> notifications) {
  notifications_ = notifications ? std::move(notifications) : std::make_shared<NoNotifications>();
}

void OsServices::SetUrls(std::shared_ptr<UrlOpener> urls) {
  urls_ = urls ? std::move(urls) : std::make_shared<SystemUrlOpener>();
}

OsServices& OsServices::Of(Engine& engine) { return engine.Statics<OsServices>(); }

}  // namespace wf
