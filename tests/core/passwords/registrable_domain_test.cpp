#include <gtest/gtest.h>

#include "core/passwords/registrable_domain.h"

namespace vesk {
namespace {

TEST(RegistrableDomain, Table) {
    struct Case {
        const char* host;
        std::optional<std::string> domain;
    };
    const Case cases[] = {
        {"Login.Example.COM..", "example.com"},
        {"example.com", "example.com"},
        {"a.b.c.example.com", "example.com"},
        {"localhost", std::nullopt},
        {"192.168.0.1", std::nullopt},
        {"::1", std::nullopt},
        {"fe80::1", std::nullopt},
        {"123.example.com", "example.com"},
        {"a..example.com", std::nullopt},
        {".example.com", std::nullopt},
        {"", std::nullopt},
        {"shop.example.co.uk", "example.co.uk"},
        {"example.co.uk", "example.co.uk"},
        {"co.uk", std::nullopt},                      // a public suffix itself
        {"alice.github.io", "alice.github.io"},        // private section: each user a site
        {"github.io", std::nullopt},
        {"bucket.s3.amazonaws.com", "bucket.s3.amazonaws.com"},
        {"www.example.com.au", "example.com.au"},
        {"example.unknowntld", "example.unknowntld"},
    };
    for (const auto& c : cases) EXPECT_EQ(RegistrableDomain::of(c.host), c.domain) << c.host;
}

}  // namespace
}  // namespace vesk
