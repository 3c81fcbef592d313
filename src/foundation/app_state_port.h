#pragma once
// The application state code (`melvoAppState` of the service layer's `AppData`: 0 while the
// application is active) as the current-screen helpers answer it. The service layer
// registers it (installService).
namespace melvo {

class AppStatePort {
 public:
  virtual ~AppStatePort() = default;
  virtual long melvoAppState() = 0;
};

}  // namespace melvo
