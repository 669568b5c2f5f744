#pragma once

#include "publish/FtpComponent.h"

namespace brimfold {

// The FTP state the document's guards read before a file operation. The desktop
// application and the command-line tool answer it from the FTP manager.
class FtpConnectionState {
public:
  virtual ~FtpConnectionState() = default;
  // False when the FTP component could not be created.
  virtual bool HasComponent() const = 0;
  virtual FtpState ConnectionState() const = 0;
  virtual void Disconnect() = 0;
  // Stops the operation under way (the queue's rest is dropped with it).
  virtual void StopCurrentOperation() = 0;
};

} // namespace brimfold
