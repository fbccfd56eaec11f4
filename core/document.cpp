/*
 * Defines a global save_limit that starts at default_save_limit.
 */
#include "document.h"

qint32 save_limit = default_save_limit;
