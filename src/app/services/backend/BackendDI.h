#pragma once

// Registers the backend access: ServiceAuth (also as the AuthProvider of the REST layer),
// ServicePayloads and the three REST clients with their base URLs from the deployment
// settings. Call after AppSettings is registered.
void setupBackendDI();
