#version 330 core
// Blinn-Phong with one directional light, per pixel:
//
//   colour = emissive * emissive.a
//          + ambient  * uAmbientLight
//          + diffuse  * light * max(0, N.L)
//          + specular * light * max(0, N.H)^shininess      (only where N.L > 0)
//
// N is the surface normal, L the unit vector toward the light (against the direction it shines),
// V the unit vector toward the eye and H = normalize(L + V). The ambient light does not come from
// the scene's light: it is a constant the renderer sets (white), so the material's ambient colour
// is the least brightness a surface turned away from the light keeps. An emissive colour counts
// by its alpha, so a fully transparent one ("none") gives off nothing whatever its RGB.

in vec3 vWorldPosition;
in vec3 vWorldNormal;

uniform vec3 uEyePosition;
uniform vec3 uAmbientLight;
uniform bool uLightEnabled;
uniform vec3 uLightDirection; // unit, the way the light travels
uniform vec3 uLightColor;

uniform vec3 uDiffuse;
uniform vec3 uAmbient;
uniform vec3 uSpecular;
uniform vec4 uEmissive;
uniform float uShininess;

out vec4 fragColor;

void main() {
    vec3 colour = uEmissive.rgb * uEmissive.a + uAmbient * uAmbientLight;
    if (uLightEnabled) {
        vec3 n = normalize(vWorldNormal);
        vec3 l = -uLightDirection;
        float lambert = max(dot(n, l), 0.0);
        colour += uDiffuse * uLightColor * lambert;
        if (lambert > 0.0) {
            vec3 v = normalize(uEyePosition - vWorldPosition);
            vec3 h = normalize(l + v);
            colour += uSpecular * uLightColor * pow(max(dot(n, h), 0.0), uShininess);
        }
    }
    fragColor = vec4(min(colour, vec3(1.0)), 1.0);
}
