#pragma once

// The common base of objects handed round by pointer without their class:
// update hints, documents, views.
class CObject {
public:
    CObject() = default;
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};
