#pragma once

// What main does before the window exists: the names that place the settings, the
// window icon and the OpenSSL providers. Needs the application object.
void setUpApplication();
