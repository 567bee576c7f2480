#pragma once

// The program's registrations (after the configuration, before initialisation).
void setupDI();
