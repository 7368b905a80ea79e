// Service manager.
#pragma once

class socialManager {
 public:
  virtual ~socialManager() = default;
  virtual bool setup(int numRequests);
  virtual void unSetup();
  virtual void tick();
};

socialManager* socialGetManager();
