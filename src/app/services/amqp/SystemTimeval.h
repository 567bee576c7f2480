#pragma once

// struct timeval complete on every platform: rabbitmq-c only declares it and leaves the
// definition to the system headers (<sys/time.h>; on Windows, winsock's). Include this before
// any rabbitmq-c header; safe however often a batch of sources pulls it in.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#else
#include <sys/time.h>
#endif
