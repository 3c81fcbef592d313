/*
 * Asks for the port on each call and keeps no pointer, so a port registered after an early call
 * can still be found later; a caller can't tell a dropped call from a delivered one.
 */
#include "service/app_data_ports.h"

#include "platform/runtime/port_lookup.h"

namespace melvo::app_ports {

namespace {
// P can't be deduced, as there is no argument, so each caller names its port type.
template <class P>
P* port() {
  return platform::findPort<P>("service");
}
}  // namespace

void simpleAlert(const std::string& text, int type) {
  if (auto* p = port<AlertPort>()) p->simpleAlert(text, type);
}
void actionAlert(const std::string& title, const std::string& subtitle, const Value& buttons, int type) {
  if (auto* p = port<AlertPort>()) p->actionAlert(title, subtitle, buttons, type);
}
void showRestrictedDatatModal() {
  if (auto* p = port<AlertPort>()) p->showRestrictedDatatModal();
}

void resetSongAfterConnLost() {
  if (auto* p = port<StreamerPort>()) p->resetSongAfterConnLost();
}
void restartSongAfterConnLost() {
  if (auto* p = port<StreamerPort>()) p->restartSongAfterConnLost();
}
void setConnLostTime() {
  if (auto* p = port<StreamerPort>()) p->setConnLostTime();
}

void createUserPlaylistManager() {
  if (auto* p = port<LibraryPort>()) p->createUserPlaylistManager();
}
void cancelSyncMyLibrary() {
  if (auto* p = port<LibraryPort>()) p->cancelSyncMyLibrary();
}

void createVekTuneManager() {
  // The one forwarder whose port method has another name.
  if (auto* p = port<VekTunePort>()) p->createSharedManager();
}

void setCarrier(const std::string& carrierName) {
  if (auto* p = port<ApplicationPort>()) p->setCarrier(carrierName);
}

}  // namespace melvo::app_ports
