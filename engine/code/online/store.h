// Service manager.
#pragma once

class storeManager {
 public:
  virtual ~storeManager() = default;
  virtual bool setup(int numRequests);
  virtual void unSetup();
  virtual void tick();
};

storeManager* storeGetManager();
