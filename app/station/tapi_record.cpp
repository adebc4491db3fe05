/*
 * Defines the single shared TTApi record that the TAPI code reads and writes.
 */
#include "app/station/tapi_record.h"

TTApi Tapi;
