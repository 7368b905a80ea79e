// Analytics hooks: the engine's life cycle and the game report usage events at
// fixed points. No analytics service exists on this platform, so every operation
// does nothing; the interface keeps the call sites in place for one that might.
#pragma once

void analyticsInit();
// True; the engine does not use the result.
bool analyticsSetup();
void analyticsUnSetup();

bool analyticsIsEnabled();
void analyticsLogEvent(const char* eventName);
void analyticsLogEventParam(const char* eventName, const char* paramName, const char* paramValue);
// Reports the value as "true" or "false".
void analyticsLogEventFlag(const char* eventName, const char* paramName, bool value);
