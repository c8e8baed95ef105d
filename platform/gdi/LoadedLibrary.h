#pragma once
// A shared library opened at run time (dlopen), for the libraries a program needs only for
// some of its work: they are mapped when that work first comes, not with the program. Closed
// with the object; the gdi keeps its libraries for the life of the process.

#include <dlfcn.h>

namespace gdi {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* name) : m_handle(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // Sets entry to the named entry point; false (and entry null) when it is missing.
    template <class Function> bool Find(Function& entry, const char* name) const {
        entry = m_handle != nullptr ? reinterpret_cast<Function>(dlsym(m_handle, name)) : nullptr;
        return entry != nullptr;
    }

private:
    void* m_handle;
};

} // namespace gdi
