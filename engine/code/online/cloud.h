// The cloud storage manager: a storage queue through which saves would be copied
// to and fetched from a cloud service. No service stands behind it on this
// platform, so it stays disabled and its tick leaves the queue alone.
#pragma once

#include "online/storage.h"

#define CLOUD_SYNC_INTERVAL 30.0f

class cloudManager : public storageQueue {
 public:
  cloudManager();

  bool setup(int numRequests) override;
  void tick() override;
  virtual bool syncDue();
  virtual bool shouldLoad();
  virtual bool hasRemoteChanges();

  bool isEnabled() const { return enabled; }
  void timerRestart() { syncTimer = 0.0f; }
  float getSyncTimer() const { return syncTimer; }

 protected:
  bool enabled;
  float syncTimer;  // seconds since the last restart, counted only while enabled
};

cloudManager* cloudGetManager();
