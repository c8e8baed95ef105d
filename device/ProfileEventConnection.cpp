/*
 * Keeps two event sinks connected for one handler: a manager sink advised on the profile manager
 * and a profile sink advised on one profile at a time. The constructor advises both,
 * MoveProfileSink re-points the profile sink, and the destructor unadvises both and disconnects
 * them. Each cookie is 0 while its sink is not advised. m_profileSource records which object the
 * profile sink is advised on, so that connection can be ended even when no active profile can be
 * had.
 */
#include "device/ProfileEventConnection.h"

CProfileEventConnection::CProfileEventConnection(IProfileManager* manager,
                                                 IProfileEventHandler* handler)
    : m_handler(handler), m_manager(manager) {
    m_managerSink.Attach(new CProfileManagerEventSink2(m_handler));
    m_profileSink.Attach(new CProfileEventSink(m_handler));
    // A failed advise is not reported here; IsManagerAdvised tells afterwards.
    AdviseManager();
    if (m_manager) {
        CComPtr<IProfile> active;
        if (SUCCEEDED(m_manager->GetActiveProfile(&active)) && active) {
            AdviseProfile(active);
        }
    }
}

CProfileEventConnection::~CProfileEventConnection() {
    UnadviseManager();
    // The profile now active is tried first; if the cookie is still set afterwards (no active
    // profile, or that unadvise failed), the remembered source is tried next.
    if (m_profileCookie != 0 && m_manager) {
        CComPtr<IProfile> active;
        if (SUCCEEDED(m_manager->GetActiveProfile(&active)) && active) {
            UnadviseProfile(active);
        }
    }
    if (m_profileCookie != 0 && m_profileSource) {
        UnadviseProfile(m_profileSource);
    }
    m_profileSource.Release();
    // Handlers are cleared before the sinks are released, so a sink still held by an event source
    // stops forwarding to m_handler.
    m_managerSink->SetHandler(nullptr);
    m_profileSink->SetHandler(nullptr);
    m_managerSink.Release();
    m_profileSink.Release();
    m_manager.Release();
}

bool CProfileEventConnection::AdviseManager() {
    if (m_managerCookie != 0) {
        return true;
    }
    return AdviseEventSink(m_manager, DIID_IProfileManagerEvents2,
                           static_cast<_IProfileManagerEvents2*>(m_managerSink.Get()),
                           &m_managerCookie);
}

bool CProfileEventConnection::UnadviseManager() {
    if (!UnadviseEventSink(m_manager, DIID_IProfileManagerEvents2, m_managerCookie)) {
        return false;
    }
    m_managerCookie = 0;
    return true;
}

bool CProfileEventConnection::AdviseProfile(IUnknown* profile, IConnectionPoint** connection) {
    // Only one profile connection is kept at a time; MoveProfileSink ends the old one before
    // calling this.
    if (m_profileCookie != 0) {
        if (connection) {
            *connection = nullptr;
        }
        return false;
    }
    if (!AdviseEventSink(profile, DIID_IProfileEvents,
                         static_cast<_IProfileEvents*>(m_profileSink.Get()), &m_profileCookie,
                         connection)) {
        return false;
    }
    m_profileSource = profile;
    return true;
}

bool CProfileEventConnection::UnadviseProfile(IUnknown* profile, IConnectionPoint** connection) {
    if (!UnadviseEventSink(profile, DIID_IProfileEvents, m_profileCookie, connection)) {
        return false;
    }
    m_profileCookie = 0;
    m_profileSource.Release();
    return true;
}

bool CProfileEventConnection::MoveProfileSink(IUnknown* profile) {
    if (!profile) {
        return false;
    }
    if (m_profileCookie != 0) {
        if (m_profileSource && !UnadviseProfile(m_profileSource)) {
            // The old profile cannot be told (deleted, or the mouse came back as a new
            // device): its connection is dead anyway, so the sink is free to move.
            m_profileCookie = 0;
            m_profileSource.Release();
        }
    }
    return AdviseProfile(profile);
}
