// Particle bursts.
#pragma once

bool particleSetup();
void particleTick();
void particleUnSetup();
