// shapes.cpp - a few C++ forms: range for, lambdas, try/catch, throw,
// initialiser lists, if with an initialiser, and a macro used as a block.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#define FOR_EACH_SHAPE(list, s) for (const auto &s : list)

struct Shape {
    std::string name;
    double area;
};

double total_area(const std::vector<Shape> &shapes)
{
    double sum = 0.0;
    for (const auto &s : shapes) {
        if (s.area < 0)
            throw std::invalid_argument("negative area: " + s.name);
        sum += s.area;
    }
    return sum;
}

std::map<std::string, int> count_by_name(const std::vector<Shape> &shapes)
{
    std::map<std::string, int> counts;
    auto bump = [&counts](const std::string &name) { ++counts[name]; };
    FOR_EACH_SHAPE(shapes, s) {
        bump(s.name);
    }
    return counts;
}

int safe_total(const std::vector<Shape> &shapes, double *out)
{
    try {
        *out = total_area(shapes);
    } catch (const std::invalid_argument &e) {
        *out = 0.0;
        return -1;
    }
    if (auto n = shapes.size(); n == 0) {
        return 1;
    }
    std::vector<int> sizes{1, 2, 3};
    while (!sizes.empty()) sizes.pop_back();
    return 0;
}
