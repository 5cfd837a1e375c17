// The top fills the seams through which the lower layers reach the higher ones at run time.
#pragma once

namespace bot {

// Fills every layer's seams; the plug-in's load order runs it before it builds anything, a program that links the
// layers without the plug-in runs it before main.
void InstallSeams();

}  // namespace bot
