/*
 * Edits a filter's settings through two copies: committed_ holds what was last loaded or applied,
 * edited_ what the list's rows change directly. OnConnect fills both, OnActivate builds the rows
 * over edited_, and OnApplyChanges stores edited_ to the filter and then makes it the committed
 * copy. The page is dirty while the copies differ, which is checked on each timer tick and on
 * control messages. Connection has to come before activation, since the rows are made from
 * config_.
 */
#include "config/pages/PropPageMain.h"

#include <new>

#include "config/DemuxerSettingIds.h"
#include "config/ScopedVariant.h"
#include "config/SettingsKeyPath.h"
#include "config/pages/PageResources.h"
#include "config/pages/PropPageDataEnum.h"

namespace {

// Makes the row of one shown setting, when the filter has the parameter.
template <typename T>
std::unique_ptr<PropPageDataBase> MakeRow(IModuleConfig* config, const GUID& id, T* field) {
    IParamConfig* param = nullptr;
    if (config == nullptr || FAILED(config->GetParamConfig(&id, &param)) || param == nullptr) return nullptr;
    std::unique_ptr<PropPageDataBase> row(new (std::nothrow) PropPageDataEnum<T>(param, field));
    // Also right when the allocation failed: no row took a reference then, and this drops the only
    // one.
    param->Release();  // the row holds its own reference
    return row;
}

}  // namespace

// The result is written only on failure, so a caller's value stands on success.
CUnknown* WINAPI PropPageMain::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    PropPageMain* page = new (std::nothrow) PropPageMain(outer);
    if (page == nullptr && result != nullptr) *result = E_OUTOFMEMORY;
    return page;
}

PropPageMain::PropPageMain(LPUNKNOWN outer) : CBasePropertyPage(nullptr, outer, IDD_SETTINGS, IDS_SETTINGS_TITLE) {}

PropPageMain::~PropPageMain() {
    StopTimer();
    view_.Destroy();
    if (config_ != nullptr) config_->Release();
}

HRESULT PropPageMain::OnConnect(IUnknown* object) {
    if (object == nullptr) return E_POINTER;
    if (config_ != nullptr) {
        config_->Release();
        config_ = nullptr;
    }
    HRESULT hr = object->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config_));
    if (FAILED(hr)) {
        config_ = nullptr;
        return hr;
    }
    hr = committed_.LoadFromConfig(config_);
    // config_ stays held after a failed load, until OnDisconnect, the next OnConnect or
    // destruction releases it; edited_ keeps its earlier content.
    if (FAILED(hr)) return hr;
    edited_ = committed_;
    active_ = false;
    return S_OK;
}

HRESULT PropPageMain::OnDisconnect() {
    StopTimer();
    if (config_ != nullptr) {
        config_->Release();
        config_ = nullptr;
    }
    return S_OK;
}

HRESULT PropPageMain::OnActivate() {
    RECT client{0, 0, 0, 0};
#ifdef _WIN32
    GetClientRect(PageWindow(), &client);
#endif
    if (view_.GetWindow() != nullptr) {
#ifdef _WIN32
        SetWindowPos(view_.GetWindow(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
#endif
    } else if (view_.Create(PageWindow(), client, IDC_SETTINGS_LIST)) {
        view_.InsertColumn(WSTR("Value"));
        view_.InsertColumn(WSTR("Parameter"));
    }
    namespace Id = DMX::ParamId;
    // Each row writes straight into its field of edited_, so edited_ must outlive the rows and
    // stay at its address. A setting the filter lacks yields a null row.
    view_.AddParam(MakeRow(config_, Id::StreamType, &edited_.streamType));
    view_.AddParam(MakeRow(config_, Id::InitMode, &edited_.initMode));
    view_.AddParam(MakeRow(config_, Id::SubpictureSupport, &edited_.subpictureSupport));
    view_.AddParam(MakeRow(config_, Id::SupportTSWithoutPSI, &edited_.supportTSWithoutPSI));
#ifdef _WIN32
    timer_ = SetTimer(PageWindow(), kTimerId, kTimerMilliseconds, nullptr);
#endif
    active_ = true;
    return S_OK;
}

HRESULT PropPageMain::OnDeactivate() {
    // Cleared before the view is destroyed, so that a WM_COMMAND arriving during the teardown does
    // not reach the view.
    active_ = false;
    StopTimer();
    view_.Destroy();
    return S_OK;
}

void PropPageMain::StopTimer() {
    // Zero means no timer is running, which lets deactivation, disconnection and destruction each
    // call this in any order.
    if (timer_ == 0) return;
#ifdef _WIN32
    KillTimer(PageWindow(), timer_);
#endif
    timer_ = 0;
}

HRESULT PropPageMain::OnApplyChanges() {
    if (config_ == nullptr) return E_UNEXPECTED;
    // "Disable navigation" is not shown: store what the filter has now, so a
    // change a host made since the page connected is not reverted.
    ModuleConfig::ScopedVariant navigation;
    HRESULT hr = config_->GetValue(&DMX::ParamId::DisableNavigation, navigation.get());
    if (FAILED(hr)) return hr;
    edited_.disableNavigation = navigation.get()->boolVal != 0;
    // Set in both copies, so the refreshed value does not count as a pending edit even if the
    // store below fails.
    committed_.disableNavigation = edited_.disableNavigation;

    hr = edited_.StoreToConfig(config_);
    if (FAILED(hr)) return hr;
    // Reached only after a successful store: a failed one leaves committed_ behind edited_, and
    // the edits stay pending.
    committed_ = edited_;
    if (BSTR path = DMX::GetSettingsKeyPath()) {
        config_->SaveToRegistry(HKEY_CURRENT_USER, path, TRUE);  // a failed save is not reported
        SysFreeString(path);
    }
    view_.UpdateAll();
    return S_OK;
}

// Polls the filter for its stream type, which replaces the one in edited_; the other shown
// settings keep their pending edits. A failed load skips the whole tick, the dirty check included.
void PropPageMain::OnTimer() {
    DMX::EConfig loaded(false);
    if (FAILED(loaded.LoadFromConfig(config_))) return;
    if (loaded.streamType != edited_.streamType) {
        edited_.streamType = loaded.streamType;
        view_.UpdateParam(DMX::ParamId::StreamType);
    }
    UpdateDirtyState();
}

void PropPageMain::UpdateDirtyState() {
    // Dirtiness comes from comparing values, not from recording edits: a field changed from false
    // to true and back to false leaves the page clean.
    if (committed_.DiffersFrom(edited_)) {
        view_.UpdateAll();
        m_bDirty = TRUE;
    } else {
        m_bDirty = FALSE;
    }
    // Either way, so that the frame asks IsPageDirty again.
    if (m_pPageSite != nullptr) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR PropPageMain::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
#ifdef _WIN32
    switch (message) {
        case WM_INITDIALOG:
            m_Dlg = window;
            return TRUE;
        case WM_COMMAND:
        case WM_HSCROLL:
            // Controls can send messages while the dialog is still being set up, before OnActivate
            // has built the rows; those are swallowed without touching the view.
            if (active_) {
                UpdateDirtyState();
                view_.UpdateAll();
            }
            return TRUE;
        case WM_TIMER:
            OnTimer();
            return FALSE;
        default:
            break;
    }
#endif
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}
