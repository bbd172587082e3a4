#include "convert/observer.h"

namespace kolvard {

ConversionObserver& noObserver() {
  // Stateless, so one serves every run.
  static ConversionObserver none;
  return none;
}

}  // namespace kolvard
