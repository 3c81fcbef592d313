#pragma once
// MELVO_API marks what the shared library exports: the classes and functions the public headers
// declare. The library is compiled with hidden visibility, so nothing else of it is reachable from
// a host (the internal classes, the copies of templates compiled into it).
#if defined(__GNUC__)
#define MELVO_API __attribute__((visibility("default")))
#else
#define MELVO_API
#endif
