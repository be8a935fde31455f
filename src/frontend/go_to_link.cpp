#include "frontend/go_to_link.h"

#include "platform/log/log.h"
#include "platform/os/os_services.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

namespace {
const ButtonHandler kLinkHandlers[] = {
    {"goToLink", [](ButtonHandlers& h, int) { static_cast<GoToLink&>(h).goToLink(); }},
    {"setInactive", [](ButtonHandlers& h, int) { static_cast<GoToLink&>(h).setInactive(); }},
};
}  // namespace

std::span<const ButtonHandler> GoToLink::Handlers() const { return kLinkHandlers; }

void GoToLink::VisitFields(FieldVisitor& f) {
  f("linkToGo", linkToGo);
  f("promotedGame", promotedGame);
}

bool GoToLink::goToLink() {
  // The system opens whatever it is given with the program registered for it: a file path
  // or another scheme could start anything, so only web addresses go through.
  if (!IsWebAddress(linkToGo)) {
    log::Warning("[{0}] Not a web address, not opened: {1}", object().Name(), linkToGo);
    return false;
  }
  return OsServices::Of(engine()).Urls().Open(linkToGo);
}

}  // namespace wf
