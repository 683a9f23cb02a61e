/*
 * Balances the AddRef of construction with a Release at destruction; a null parameter is allowed.
 */
#include "config/pages/PropPageDataBase.h"

PropPageDataBase::PropPageDataBase(IParamConfig* param) : param_(param) {
    if (param_ != nullptr) param_->AddRef();
}

PropPageDataBase::~PropPageDataBase() {
    if (param_ != nullptr) param_->Release();
}
