// Service manager.
#pragma once

class localStorageManager {
 public:
  virtual ~localStorageManager() = default;
  virtual bool setup(int numRequests);
  virtual void unSetup();
  virtual void tick();
};

localStorageManager* localStorageGetManager();
