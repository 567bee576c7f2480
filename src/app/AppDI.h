#pragma once

// The program's registrations (after the configuration, before initialisation).
// `echoLogToConsole`: the log also goes to standard error (the program, not the tests).
void setupDI(bool echoLogToConsole = false);
