precision mediump float;

uniform sampler2D uTexUnit0;
uniform vec4 uColor;

varying vec2 vTexCoord;

void main() {
    gl_FragColor = texture2D(uTexUnit0, vTexCoord) * uColor;
}
