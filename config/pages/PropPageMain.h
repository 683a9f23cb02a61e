#pragma once
// The demultiplexer's Settings property page: "Stream type", "Init mode",
// "Subpicture support" and "Support TS without PSI /*limited*/" in a list
// whose values are edited in place. Apply hands the edited settings to
// the filter through IModuleConfig, commits them and saves them under the
// settings key. While active, the page polls the filter every 100 ms for
// the stream type it detects.

#include <cstdint>

#include "config/EConfig.h"
#include "config/pages/PropPageView.h"
#include "platform/DShow.h"

class PropPageMain : public CBasePropertyPage {
public:
    // The class factory's create function; E_OUTOFMEMORY and null when the
    // page cannot be made.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    explicit PropPageMain(LPUNKNOWN outer);
    ~PropPageMain() override;

    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // One poll: takes a new stream type from the filter.
    void OnTimer();
    // Dirty while the edited settings differ from the committed ones; the
    // page site hears of every evaluation.
    void UpdateDirtyState();

    // The poll timer's identifier and interval.
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerMilliseconds = 100;

    const DMX::EConfig& Committed() const { return committed_; }
    DMX::EConfig& Edited() { return edited_; }
    PropPageView& View() { return view_; }
    bool IsActive() const { return active_; }
    UINT_PTR TimerId() const { return timer_; }
    bool IsDirty() const { return m_bDirty != FALSE; }

private:
    void StopTimer();
    // The page's dialog window.
    HWND PageWindow() const { return m_Dlg != nullptr ? m_Dlg : m_hwnd; }

    IModuleConfig* config_ = nullptr;
    PropPageView view_;
    DMX::EConfig committed_{false};
    DMX::EConfig edited_{false};
    bool active_ = false;
    UINT_PTR timer_ = 0;
};
