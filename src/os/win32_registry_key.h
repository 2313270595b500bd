#pragma once

#include <windows.h>

#include <string>

// A registry key opened for reading, closed with its owner. A key that does
// not open holds no handle, and every call on it fails.
class TRegistryKey {
public:
    TRegistryKey(HKEY parent, const std::string& path)
    {
        if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &Key) != ERROR_SUCCESS)
            Key = nullptr;
    }
    ~TRegistryKey()
    {
        if (Key)
            RegCloseKey(Key);
    }
    TRegistryKey(const TRegistryKey&) = delete;
    TRegistryKey& operator=(const TRegistryKey&) = delete;

    HKEY Handle() const { return Key; }

private:
    HKEY Key = nullptr;
};
