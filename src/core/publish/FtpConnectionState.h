#pragma once

namespace brimfold {

// The FTP state the document's guards read before a file operation. The desktop
// application and the command-line tool answer it from the FTP manager.
class FtpConnectionState {
public:
  virtual ~FtpConnectionState() = default;
  // False when the FTP component could not be created.
  virtual bool HasComponent() const = 0;
  // The component's connection state: 0 not connected, 2 connected and idle, other values busy.
  virtual int ConnectionState() const = 0;
  virtual void Disconnect() = 0;
  // Stops the operation under way (the queue's rest is dropped with it).
  virtual void StopCurrentOperation() = 0;
};

} // namespace brimfold
