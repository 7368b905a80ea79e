/*
 * Every hook does nothing: setup reports success, the enabled check reports false, and the flag
 * form passes "true" or "false" to the param form, which discards it.
 */
#include "engine/analytics.h"

void analyticsInit() {}

bool analyticsSetup() { return true; }

void analyticsUnSetup() {}

bool analyticsIsEnabled() { return false; }

void analyticsLogEvent(const char* eventName) { (void)eventName; }

void analyticsLogEventParam(const char* eventName, const char* paramName, const char* paramValue) {
  (void)eventName;
  (void)paramName;
  (void)paramValue;
}

void analyticsLogEventFlag(const char* eventName, const char* paramName, bool value) {
  analyticsLogEventParam(eventName, paramName, value ? "true" : "false");
}
