#pragma once
// The product layer in one include for the test units: the function-name grammar, the typed
// data vector, the parameters and the test base.
#include "zpdefault.h"
#include "zpfunc.h"
#include "zptest.h"
#include "zpvector.h"
