/*
 * Gives the abstract handler interface its out-of-line virtual destructor.
 */
#include "pdf/cos/security/securityhandler.h"

namespace Velmora::Mosk::COS {

SecurityHandler::~SecurityHandler() = default;

}  // namespace Velmora::Mosk::COS
