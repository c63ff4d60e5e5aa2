/*
 * Gives the store interface's virtual destructor its one definition.
 */
#include "pdf/typed/objectstore.h"

namespace Velmora::Mosk::Sarn {

ObjectStore::~ObjectStore() = default;

}  // namespace Velmora::Mosk::Sarn
