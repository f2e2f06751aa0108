// Meshes: model-space vertices placed by the world transform, tinted by the mesh colour.
attribute vec3 aPosition;
attribute vec4 aColor;
attribute vec2 aTexCoord;

uniform mat4 uProjection;
uniform mat4 uModelView;
uniform mat4 uWorldTransform;
uniform vec4 uMeshColor;
uniform vec2 uTextureCoordinateScale;

varying vec4 vColor;
varying vec2 vTexCoord;

void main() {
    vColor = aColor * uMeshColor;
    vTexCoord = aTexCoord * uTextureCoordinateScale;
    gl_Position = uProjection * uModelView * uWorldTransform * vec4(aPosition, 1.0);
}
