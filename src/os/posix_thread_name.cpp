/*
 * Names the calling thread through pthreads; a failed call goes unreported.
 */
#include "thread_name.h"

#include <pthread.h>

void NameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}
