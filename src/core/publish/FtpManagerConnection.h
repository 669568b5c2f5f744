#pragma once

#include "publish/FtpConnectionState.h"
#include "publish/FtpComponent.h"
#include "publish/JFtpManager.h"

namespace brimfold {

// The document's guards reading the FTP manager's connection.
class FtpManagerConnection : public FtpConnectionState {
public:
  explicit FtpManagerConnection(JFtpManager& manager) : m_manager(manager) {}

  bool HasComponent() const override { return m_manager.Component() != nullptr; }
  FtpState ConnectionState() const override {
    const FtpComponent* component = m_manager.Component();
    return component ? component->State() : FtpState::NotConnected;
  }
  void Disconnect() override { m_manager.Disconnect(); }
  // The connection is about to go: nothing queued behind the current operation survives either.
  void StopCurrentOperation() override { m_manager.Abort(true); }

private:
  JFtpManager& m_manager;
};

} // namespace brimfold
