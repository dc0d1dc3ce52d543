#pragma once

// What main does before the window exists: the names that place the settings, the
// window icon and the OpenSSL providers. Needs the application object.
void setUpApplication();

// Lets the C library keep freed blocks of up to tens of megabytes for reuse. By default it maps
// each large block afresh and returns it on free, so that every edit of a long text pays for
// faulting in the pages of its copies again, which costs more than the copying itself. Call
// first in main, before anything is allocated.
void keepLargeBlocksForReuse();
