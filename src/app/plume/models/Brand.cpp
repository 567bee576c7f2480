/*
 * Maps a brand to and from JSON, delegating its nested design record to DesignConfig.
 */
#include "Brand.h"

using namespace Qt::StringLiterals;

Brand Brand::fromJson(const JsonReader &json)
{
    Brand brand;
    brand.name = json.string("name"_L1);
    brand.companyName = json.string("company_name"_L1);
    brand.slug = json.string("slug"_L1);
    brand.designConfig = json.object<DesignConfig>("config"_L1, &DesignConfig::fromJson);
    return brand;
}

OrderedJson Brand::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["name"] = JsonText::str(name);
    json["company_name"] = JsonText::str(companyName);
    json["slug"] = JsonText::str(slug);
    // The key is "config" although the member is designConfig; the four keys are written even when
    // their texts are empty.
    json["config"] = designConfig.toJson();
    return json;
}
