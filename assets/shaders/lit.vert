#version 330 core
// Passes world-space position and normal on, so that lighting is computed per pixel.

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;

uniform mat4 uModel;          // unit mesh to world
uniform mat3 uNormalMatrix;   // inverse transpose of uModel's upper 3x3: keeps normals normal
                              // under the non-uniform scale of a flattened pip
uniform mat4 uViewProjection; // world to clip

out vec3 vWorldPosition;
out vec3 vWorldNormal;

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vWorldNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProjection * world;
}
