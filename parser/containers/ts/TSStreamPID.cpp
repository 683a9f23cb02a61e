/*
 * Holds the explicit instantiation that the header's extern template declaration refers to.
 */
#include "parser/containers/ts/TSStreamPID.h"

namespace SPL_TS {

template class TSStreamPIDOver<TSProgramStream>;

}  // namespace SPL_TS
