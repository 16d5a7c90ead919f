// The section an archive is shown as.
#ifndef VU_DOV_CATALOGUE_SECTION_H
#define VU_DOV_CATALOGUE_SECTION_H

#include "../host_link/host_link.h"

// Describes the one "Archive Section" and its four columns through the
// link's output routines.
void DescribeSection(const HostLink* link);

#endif
