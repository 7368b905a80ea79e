// Service manager.
#pragma once

class cloudManager {
 public:
  virtual ~cloudManager() = default;
  virtual bool setup(int numRequests);
  virtual void unSetup();
  virtual void tick();
};

cloudManager* cloudGetManager();
